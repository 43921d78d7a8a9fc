# The message and property number check: no source under store/ or text/
# (their tests aside, whose fake classes answer numbers of their own) writes
# an object message number (0x3000-0x31FF) or a property identifier
# (0x4000-0x42FF) as a bare hexadecimal number; they are the GOMSG_ and
# GOPROP_ names of
# store/msgids.h and store/propids.h, the two files that hold the numbers. Run as
#   cmake -DROOT=<source tree> -P msgids.cmake
# and it fails, listing each offending line as file:line: text.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "msgids.cmake: ROOT not given")
endif()

# A four-digit hexadecimal number in either range, not part of a longer one.
set(number "(^|[^A-Za-z0-9_])0[xX](3[01]|4[0-2])[0-9A-Fa-f][0-9A-Fa-f]([^0-9A-Za-z_]|$)")

include("${CMAKE_CURRENT_LIST_DIR}/codelines.cmake")

file(GLOB sources RELATIVE "${ROOT}" "${ROOT}/store/*.cpp" "${ROOT}/store/*.h" "${ROOT}/text/*.cpp" "${ROOT}/text/*.h")
list(SORT sources)
list(REMOVE_ITEM sources store/msgids.h store/propids.h)
scan_code_lines(bad "${ROOT}" FILES ${sources} FORMS "${number}")
report_code_lines("bare message or property number" "message and property number check failed" bad)
list(LENGTH sources n)
message("message and property number check passed (${n} files under store/ and text/)")
