# The line scan the source checks share (status.cmake, msgids.cmake): each
# file is read whole and split into its lines, the comment after // is left
# out, and every line whose code matches one of the forms is kept as
# file:line: text. A semicolon would split a line as a list item, so while a
# line is read it stands as a backquote (which the sources write only in
# comments); the report puts it back.
#
#   scan_code_lines(<out> <root> FILES <paths under root> FORMS <regexes>
#                   [FILE_FORMS <command>])
# FILE_FORMS names a command called as <command>(<the file's text> <var>)
# that sets <var> to further forms for that file alone.
#
#   report_code_lines(<label> <failure> <var>)
# prints each line kept in <var> as "<label>: file:line: text" and, when
# there is one, stops the script with <failure>.
include_guard(GLOBAL)

function(scan_code_lines out root)
  cmake_parse_arguments(PARSE_ARGV 2 scan "" "FILE_FORMS" "FILES;FORMS")
  set(bad "")
  foreach(src IN LISTS scan_FILES)
    file(READ "${root}/${src}" text)
    string(REPLACE ";" "`" text "${text}")
    set(forms ${scan_FORMS})
    if(scan_FILE_FORMS)
      cmake_language(CALL ${scan_FILE_FORMS} "${text}" more)
      list(APPEND forms ${more})
    endif()
    string(REPLACE "\n" ";" lines "${text}")
    set(n 0)
    foreach(l IN LISTS lines)
      math(EXPR n "${n} + 1")
      string(REGEX REPLACE "//.*$" "" c "${l}")
      foreach(f IN LISTS forms)
        if(c MATCHES "${f}")
          string(STRIP "${l}" shown)
          list(APPEND bad "${src}:${n}: ${shown}")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${bad}" PARENT_SCOPE)
endfunction()

function(report_code_lines label failure var)
  if(NOT ${var})
    return()
  endif()
  foreach(b IN LISTS ${var})
    string(REPLACE "`" ";" b "${b}")
    message("${label}: ${b}")
  endforeach()
  message(FATAL_ERROR "${failure}")
endfunction()
