# cmake -P render_panel.cmake: the sample panel drawn, and its check, run from the sample's
# simulator folder so that the report names its files as a pilot's would be named. Exit 1 from
# panelsim is the mistyped line the sample carries; anything else, or no picture, fails.
set(cfg Aircraft/BrisvelTwin/Panel/panel.cfg)
file(REMOVE ${PNG} ${CHECK})
execute_process(COMMAND ${RUNNER} ${PANELSIM} panel ${cfg} --set 152=45000 --set 331=1 --set 349=24000 -o ${PNG}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE drawn ERROR_QUIET)
execute_process(COMMAND ${RUNNER} ${PANELSIM} panel ${cfg} --check
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE checked OUTPUT_FILE ${CHECK})
if(NOT drawn MATCHES "^[01]$" OR NOT checked MATCHES "^[01]$" OR NOT EXISTS ${PNG})
    message(FATAL_ERROR "panelsim panel on ${ROOT}/${cfg} failed (exit ${drawn}, ${checked})")
endif()
