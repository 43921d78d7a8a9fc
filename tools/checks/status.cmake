# The status check: no source under store/ (or under the folders FOLDERS
# names) gives a status byte a bare non-zero number; every failure code is one
# of the named codes of store/status.h, the one file that holds their numbers
# (0, success, may stay a number). Run as
#   cmake -DROOT=<source tree> [-DFOLDERS=store,render,...] -P status.cmake
# and it fails, listing each offending line as file:line: text.
#
# The forms it reads (a status is the byte behind st, status or lpStatus, or
# a CDBSTATUS variable):
#   *st = 116;   *st = p ? 6 : 13;   return (*st = 116), false;
#   fail(116)    fail(st, 116)       undo(116)    OBJSETERROR(116, st)
#   CDBSTATUS keep = *st ? *st : 16;  resultCodeOf(st ? st : 157)
#   *st == 66 / *st != 66 (a status compared with a bare code)
#   CDBSTATUS ls = 0 ... ls = 66 / ls != 66 (a status variable of the file)
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "status.cmake: ROOT not given")
endif()

# A bare non-zero decimal number, not the start of a name or a longer number.
set(code "[1-9][0-9]*([^A-Za-z0-9_.x]|$)")
set(var "\\*(st|status|lpStatus)")
set(forms
  "${var} = ${code}"
  "${var} = [^`]*[?:] ${code}"
  "(^|[^A-Za-z0-9_])(fail|undo)\\((st, )?${code}"
  "OBJSETERROR\\( *${code}"
  "CDBSTATUS [A-Za-z_][A-Za-z0-9_]* = ([^`]*[?:] )?${code}"
  "resultCodeOf\\(([^()]*[?:] )?${code}"
  "${var} [!=]= ${code}")

include("${CMAKE_CURRENT_LIST_DIR}/codelines.cmake")

# The file's own status variables (CDBSTATUS ls = 0, ...): given or compared
# with a bare code, too.
function(status_variable_forms text out)
  set(more "")
  string(REGEX MATCHALL "CDBSTATUS [a-z][A-Za-z0-9_]*" decls "${text}")
  if(decls)
    list(TRANSFORM decls REPLACE "^CDBSTATUS " "")
    list(REMOVE_DUPLICATES decls)
    list(JOIN decls "|" names)
    list(APPEND more "(^|[^A-Za-z0-9_.>*])(${names}) = ([^`]*[?:] )?${code}"
                     "(^|[^A-Za-z0-9_.>*])(${names}) [!=]= ${code}")
  endif()
  set(${out} "${more}" PARENT_SCOPE)
endfunction()

# The folders read (FOLDERS, a comma-separated list; the store alone unless told).
if(NOT FOLDERS)
  set(FOLDERS store)
endif()
string(REPLACE "," ";" folders "${FOLDERS}")
set(globs "")
foreach(f IN LISTS folders)
  list(APPEND globs "${ROOT}/${f}/*.cpp" "${ROOT}/${f}/*.h")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${globs})
# The checks' own fixtures hold bare codes on purpose.
list(FILTER sources EXCLUDE REGEX "^tools/checks/fixtures/")
list(SORT sources)
# The header that names the codes is where their numbers live.
list(REMOVE_ITEM sources store/status.h)
scan_code_lines(bad "${ROOT}" FILES ${sources} FORMS ${forms} FILE_FORMS status_variable_forms)
report_code_lines("bare status code" "status check failed" bad)
list(LENGTH sources n)
message("status check passed (${n} files under ${FOLDERS})")
