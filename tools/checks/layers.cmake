# The layer check: every #include "DIR/..." of a source folder must name a
# folder at or below that folder's layer, and never another folder's
# *_internal.h header (outside the tests). Run as
#   cmake -DROOT=<source tree> [-DEXCEPTIONS=<file>] -P layers.cmake
# and it fails, listing each offending line, when an include reaches upward,
# or when a line of the exceptions file no longer occurs (so that the list
# only ever shrinks).
#
# The order, lowest first: platform; gdimgr (the utilities, headers under
# ql30utl/); memory; values; store; render; text; compiler (ql30cmp/);
# script; session; reader. The tests of every folder may also include
# session/ (the one set-up of a script context that fixtures share). The companion libraries (dbase, dossvc, winsvc) stand on
# platform and the utilities; filters and netprov also use the interface
# headers that the store defines for them. Every folder may include tools/
# (the table generators' shared header and the tests' sample files); tools,
# bench and fuzz may include anything.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "layers.cmake: ROOT not given")
endif()

# Include prefix -> the folder that holds it.
set(prefix_ql30utl gdimgr)
set(prefix_ql30cmp compiler)
set(prefix_ql30db3 dbase)
set(prefix_gen tools)

set(order platform gdimgr memory values store render text compiler script session reader)

# What each checked folder may include, beyond itself.
set(may_platform "")
set(may_dbase platform gdimgr tools)
set(may_dossvc platform gdimgr tools)
set(may_winsvc platform gdimgr tools)
set(may_qlndlg platform gdimgr tools)
set(may_filters platform gdimgr store tools)
set(may_netprov platform gdimgr store tools)
set(below "")
foreach(f ${order})
  set(may_${f} ${below} tools)  # tools: the table generators' shared header
  list(APPEND below ${f})
endforeach()
set(checked ${order} dbase dossvc winsvc qlndlg filters netprov)

set(allowed "")
if(EXCEPTIONS AND EXISTS "${EXCEPTIONS}")
  file(STRINGS "${EXCEPTIONS}" lines)
  foreach(l ${lines})
    if(l MATCHES "^[^#].* -> ")
      list(APPEND allowed "${l}")
    endif()
  endforeach()
endif()

set(bad "")
set(inner "")
set(seen "")
foreach(folder ${checked})
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(src ${sources})
    file(STRINGS "${ROOT}/${src}" incs REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z0-9_]+/")
    foreach(inc ${incs})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z0-9_]+)/([^\"]*)\".*" "\\1" dir "${inc}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*" "\\1" header "${inc}")
      if(DEFINED prefix_${dir})
        set(dir ${prefix_${dir}})
      endif()
      if(dir STREQUAL folder)
        continue()
      endif()
      # A folder's *_internal.h headers are its own: the folders above reach
      # it through its public headers (tests of any folder may look inside).
      if(header MATCHES "_internal\\.h$" AND NOT src MATCHES "/tests/")
        list(APPEND inner "${src} -> ${header}")
        continue()
      endif()
      list(FIND may_${folder} ${dir} ok)
      if(ok GREATER -1)
        continue()
      endif()
      if(dir STREQUAL "session" AND src MATCHES "/tests/")
        continue()
      endif()
      set(entry "${src} -> ${header}")
      list(FIND allowed "${entry}" excepted)
      if(excepted GREATER -1)
        list(APPEND seen "${entry}")
      else()
        list(APPEND bad "${entry}")
      endif()
    endforeach()
  endforeach()
endforeach()

set(stale "")
foreach(a ${allowed})
  list(FIND seen "${a}" s)
  if(s EQUAL -1)
    list(APPEND stale "${a}")
  endif()
endforeach()

if(bad OR stale OR inner)
  foreach(b ${bad})
    message("include against the layer order: ${b}")
  endforeach()
  foreach(i ${inner})
    message("internal header of another folder: ${i}")
  endforeach()
  foreach(s ${stale})
    message("exception no longer needed (remove it from the list): ${s}")
  endforeach()
  message(FATAL_ERROR "layer check failed")
endif()
list(LENGTH seen n)
message("layer check passed (${n} listed exceptions remain)")
