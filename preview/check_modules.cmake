# cmake -DRUNNER=... -DPANELSIM=... -DTABLE=... -DOUT=... -DMODULES=A.gau|B.gau... -P check_modules.cmake
# `panelsim check` over every registered module together, against the table of variables, as the
# build's last word on them: its findings and warnings (a base or a bitmap shared with another
# module) are printed in the build's output and kept in OUT. They do not fail the build; a
# panelsim that cannot run does.
string(REPLACE "|" ";" modules "${MODULES}")
execute_process(COMMAND ${RUNNER} ${PANELSIM} check --variables ${TABLE} ${modules}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(WRITE ${OUT} "${out}${err}")
if(NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "panelsim check failed (exit ${status}): ${err}")
endif()
string(REGEX REPLACE "[^\n]*: clean: [^\n]*\n" "" said "${out}")
if(said)
    message(WARNING "panelsim check, every module together (${OUT}):\n${said}")
endif()
