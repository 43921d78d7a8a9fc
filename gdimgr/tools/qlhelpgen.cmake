# The help context tree of the utilities library (resource 72 of type 262,
# from resources/helptree.txt): qlhelpgen writes it as a resource script that
# joins the library's other scripts. Included from gdimgr/CMakeLists.txt
# between the glob of the scripts and their compilation.
add_executable(qlhelpgen ${CMAKE_CURRENT_LIST_DIR}/qlhelpgen.cpp)
ql_warnings(qlhelpgen)

set(UTL_HELPTREE ${CMAKE_CURRENT_SOURCE_DIR}/resources/helptree.txt)
set(UTL_HELPTREE_QRC ${CMAKE_CURRENT_BINARY_DIR}/tables/helptree.qrc)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tables)
add_custom_command(OUTPUT ${UTL_HELPTREE_QRC}
  COMMAND qlhelpgen -o ${UTL_HELPTREE_QRC} ${UTL_HELPTREE}
  DEPENDS qlhelpgen ${UTL_HELPTREE}
  COMMENT "Building the help context tree of QL30UTL")
list(APPEND UTL_RESOURCES ${UTL_HELPTREE_QRC})
