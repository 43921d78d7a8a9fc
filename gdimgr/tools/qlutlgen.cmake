# The stored tables of the utilities library: the vocabulary (resources of
# type 100, from resources/vocab.txt) and the string-manager groups
# (resources of type 213, from resources/stringsNN.qrc). qlutlgen builds them
# into a generated script that joins the library's other resource scripts.
# Included from gdimgr/CMakeLists.txt between the glob of the scripts and
# their compilation.
list(FILTER UTL_RESOURCES EXCLUDE REGEX "/strings[0-9]+[^/]*\\.qrc$")

set(QLRC_DIR ${PROJECT_SOURCE_DIR}/tools/qlrc)
add_executable(qlutlgen ${CMAKE_CURRENT_LIST_DIR}/qlutlgen.cpp ${CMAKE_CURRENT_SOURCE_DIR}/charinfo.cpp
               ${QLRC_DIR}/lexer.cpp ${QLRC_DIR}/script.cpp ${QLRC_DIR}/forms.cpp ${QLRC_DIR}/text.cpp
               ${QLRC_DIR}/dialog_names.cpp)
target_include_directories(qlutlgen PRIVATE ${PROJECT_SOURCE_DIR}/tools ${CMAKE_CURRENT_SOURCE_DIR}/include ${QLRC_DIR}
                                            ${PROJECT_SOURCE_DIR}/platform/include)
ql_warnings(qlutlgen)

file(GLOB UTL_STRING_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/strings[0-9]*.qrc)
set(UTL_VOCABULARY ${CMAKE_CURRENT_SOURCE_DIR}/resources/vocab.txt)
set(UTL_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/tables)
set(UTL_GENERATED_QRC ${UTL_GENERATED_DIR}/tables.qrc)
file(MAKE_DIRECTORY ${UTL_GENERATED_DIR})
add_custom_command(OUTPUT ${UTL_GENERATED_QRC}
  COMMAND qlutlgen -o ${UTL_GENERATED_QRC} ${UTL_VOCABULARY} ${UTL_STRING_SCRIPTS}
  DEPENDS qlutlgen ${UTL_VOCABULARY} ${UTL_STRING_SCRIPTS}
  COMMENT "Building the vocabulary and string-manager tables of QL30UTL")
list(APPEND UTL_RESOURCES ${UTL_GENERATED_QRC})
