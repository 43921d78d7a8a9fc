# The message and property number check: no source under store/, text/,
# render/, reader/, script/, session/, bench/ or tools/qltool/ (their tests
# aside, whose fake classes answer numbers of their own) writes
# an object message number (0x3000-0x31FF) or a property identifier
# (0x4000-0x42FF) as a bare hexadecimal number; they are the GOMSG_ and
# GOPROP_ names of
# store/msgids.h and store/propids.h, the two files that hold the numbers. Run as
#   cmake -DROOT=<source tree> -P msgids.cmake
# and it fails, listing each offending line as file:line: text. A few named
# constants of those folders fall in the range without being a message or a
# property (a font's fatal error, a DDE acknowledgement bit): `not_ids` lists
# each by file and name, and only its defining line is let through.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "msgids.cmake: ROOT not given")
endif()

# A four-digit hexadecimal number in either range, not part of a longer one.
set(number "(^|[^A-Za-z0-9_])0[xX](3[01]|4[0-2])[0-9A-Fa-f][0-9A-Fa-f]([^0-9A-Za-z_]|$)")

include("${CMAKE_CURRENT_LIST_DIR}/codelines.cmake")

set(folders store text render reader script session bench tools/qltool)
set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
list(REMOVE_ITEM sources store/msgids.h store/propids.h)
set(not_ids "render/fontcache.h:FONT_FATAL_NOSCREENFONT" "reader/dde.h:kDdeAckBusy")
scan_code_lines(bad "${ROOT}" FILES ${sources} FORMS "${number}")
# A kept line of a file in `not_ids` stays kept when, with the listed name's
# definition taken out, it still writes a number of the range.
set(kept "")
foreach(b IN LISTS bad)
  foreach(entry IN LISTS not_ids)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 file)
    list(GET entry 1 name)
    string(LENGTH "${file}:" length)
    string(SUBSTRING "${b}" 0 ${length} head)
    if(head STREQUAL "${file}:")
      string(REGEX REPLACE "(^|[^A-Za-z0-9_])${name} = 0[xX][0-9A-Fa-f]+" "\\1" b2 "${b}")
      string(REGEX REPLACE "^[^:]*:[0-9]+: " "" code "${b2}")
      if(NOT code MATCHES "${number}")
        set(b "")
      endif()
    endif()
  endforeach()
  if(b)
    list(APPEND kept "${b}")
  endif()
endforeach()
set(bad "${kept}")
report_code_lines("bare message or property number" "message and property number check failed" bad)
list(LENGTH sources n)
string(REPLACE ";" ", " shown "${folders}")
message("message and property number check passed (${n} files under ${shown})")
