# cmake -DINPUT=page.html -DOUTPUT=page.cpp -DSYMBOL=Name [-DSCRIPTS=a.js,b.js] -P embed_page.cmake
# Writes a C++ file holding INPUT's bytes as `const char Name[]` and `Name` + "Size" (in the
# floor's namespace, panel::view), each
# <script src="a.js"></script> of the page replaced by an inline script holding a.js (a file
# beside INPUT): the page is served whole, its parts kept in files of their own. Without SCRIPTS
# it holds any text file as it is (docs/variables.txt).
file(READ ${INPUT} page)
get_filename_component(folder ${INPUT} DIRECTORY)
string(REPLACE "," ";" scripts "${SCRIPTS}")
foreach(script IN LISTS scripts)
    set(marker "<script src=\"${script}\"></script>")
    string(FIND "${page}" "${marker}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${INPUT} has no ${marker}")
    endif()
    file(READ ${folder}/${script} code)
    string(FIND "${code}" "</script" closing)
    if(NOT closing EQUAL -1)
        message(FATAL_ERROR "${script} holds </script, which would end its inline script")
    endif()
    string(REPLACE "${marker}" "<script>\n${code}</script>" page "${page}")
endforeach()
string(REGEX MATCH "<script src=\"[^\"]*\"" left "${page}")
if(left)
    message(FATAL_ERROR "${INPUT}: ${left} is not among the scripts embed_page was given")
endif()
file(WRITE ${OUTPUT}.page "${page}")
file(READ ${OUTPUT}.page bytes HEX)
file(REMOVE ${OUTPUT}.page)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT} at build time.\n"
     "namespace panel::view {\n"
     "extern const char ${SYMBOL}[] = {\n${bytes}0};\n"
     "extern const unsigned long ${SYMBOL}Size = ${size};\n"
     "}  // namespace panel::view\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
