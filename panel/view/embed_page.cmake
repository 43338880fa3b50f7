# cmake -DINPUT=page.html -DOUTPUT=page.cpp -DSYMBOL=Name -P embed_page.cmake
# Writes a C++ file holding INPUT's bytes as `const char Name[]` and `Name` + "Size".
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT} at build time.\n"
     "extern const char ${SYMBOL}[] = {\n${bytes}0};\n"
     "extern const unsigned long ${SYMBOL}Size = ${size};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
