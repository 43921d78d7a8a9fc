# The namespace check: each library folder's C++ opens only its own
# namespace (or one nested in it) at file level; see the naming section of
# docs/architecture.md. Run as
#   cmake -DROOT=<source tree> -P namespaces.cmake
# and it fails, listing each offending line as file:line: text.
#
# It reads the lines that open a qualified namespace at column 0
# (`namespace ql::x {`); a block that only declares a class of another
# folder ahead (`namespace ql::script {` / `class BuiltinCall;` / `}`) is
# a forward declaration, not a namespace of the folder. Tests are not read.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "namespaces.cmake: ROOT not given")
endif()

# folder=namespace pairs.
set(folders
  platform=ql::platform gdimgr=ql::utl memory=ql::mem values=ql::value store=ql::store render=ql::render text=ql::text
  compiler=ql::cmp script=ql::script reader=ql::reader session=ql::session dbase=ql::db3
  filters=ql::flt netprov=ql::netprov qlndlg=ql::dlglib dossvc=ql::dossvc winsvc=ql::winsvc
  tools/bookdesc=ql::bookdesc)

set(bad "")
foreach(pair IN LISTS folders)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 folder)
  list(GET pair 1 own)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(rel IN LISTS sources)
    if(rel MATCHES "/tests/")
      continue()
    endif()
    file(STRINGS "${ROOT}/${rel}" lines)
    list(LENGTH lines count)
    set(i 0)
    foreach(line IN LISTS lines)
      math(EXPR i "${i} + 1")
      if(NOT line MATCHES "^namespace (ql::[A-Za-z_:]+) {")
        continue()
      endif()
      set(name "${CMAKE_MATCH_1}")
      if(name STREQUAL own OR name MATCHES "^${own}::")
        continue()
      endif()
      # A forward declaration: the next line declares a class, the one after closes.
      if(i LESS count)
        list(GET lines ${i} next)
        math(EXPR after "${i} + 1")
        set(close "")
        if(after LESS count)
          list(GET lines ${after} close)
        endif()
        if(next MATCHES "^(class|struct) [A-Za-z_][A-Za-z0-9_]*;$" AND close MATCHES "^}")
          continue()
        endif()
      endif()
      string(APPEND bad "namespace of another folder: ${rel}:${i}: ${line} (the folder's is ${own})\n")
    endforeach()
  endforeach()
endforeach()

if(bad)
  message(FATAL_ERROR "${bad}")
endif()
message(STATUS "every folder opens only its own namespace")
