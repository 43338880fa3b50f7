# dist/preview/panel.png: the sample aircraft's main panel drawn by `panelsim panel` with the
# built gauges, and dist/preview/panel_check.txt, what `panelsim panel --check` says of it.
add_executable(sample_panel_art ${CMAKE_CURRENT_SOURCE_DIR}/sample_panel/sample_panel_art.cpp)
art_tool(sample_panel_art)

# The sample laid out as in the simulator's folder: Gauges/ and Aircraft/BrisvelTwin/Panel/.
set(SAMPLE_ROOT ${CMAKE_BINARY_DIR}/sample_panel)
set(SAMPLE_PANEL_DIR ${SAMPLE_ROOT}/Aircraft/BrisvelTwin/Panel)
# Verrack2.gau and Ostlin2.gau are copies for the second gauge of each kind: the simulator
# places a module's gauge once. A module whose gauge_module() names a PANEL place joins them: its
# line follows the sample's own in the main window, and its file the Gauges folder.
get_property(panel_lines GLOBAL PROPERTY GAUGE_PANEL_LINES)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/sample_panel/panel.cfg sample_cfg)
string(REGEX MATCHALL "\ngauge[0-9][0-9]=" used "${sample_cfg}")
list(LENGTH used next)
set(added "")
set(added_modules)
foreach(line ${panel_lines})
    string(REGEX REPLACE ",.*" "" module "${line}")
    list(APPEND added_modules ${module})
    if(next LESS 10)
        set(next "0${next}")
    endif()
    string(APPEND added "gauge${next}=${line}\n")
    math(EXPR next "${next} + 1")
endforeach()
if(added)
    string(REPLACE "\n[Default View]" "// Placed by their modules' gauge_module(... PANEL X Y [WIDTH]).\n${added}\n[Default View]"
           sample_cfg "${sample_cfg}")
endif()
# The modules the picture shows, for its line in the release README's Previews.
set_property(GLOBAL PROPERTY GAUGE_SAMPLE_PANEL_MODULES Verrack Ostlin ${added_modules})
set(SAMPLE_CFG ${CMAKE_CURRENT_BINARY_DIR}/sample_panel.cfg)
file(CONFIGURE OUTPUT ${SAMPLE_CFG} CONTENT "${sample_cfg}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sample_panel/panel.cfg)
set(added_files)
foreach(module ${added_modules})
    list(APPEND added_files $<TARGET_FILE:${module}>)
endforeach()

set(sample_files ${SAMPLE_PANEL_DIR}/panel.bmp ${SAMPLE_PANEL_DIR}/panel.cfg
    ${SAMPLE_ROOT}/Gauges/Verrack.gau ${SAMPLE_ROOT}/Gauges/Ostlin.gau
    ${SAMPLE_ROOT}/Gauges/Verrack2.gau ${SAMPLE_ROOT}/Gauges/Ostlin2.gau)
foreach(module ${added_modules})
    list(APPEND sample_files ${SAMPLE_ROOT}/Gauges/${module}.gau)
endforeach()
add_custom_command(OUTPUT ${sample_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SAMPLE_PANEL_DIR} ${SAMPLE_ROOT}/Gauges
    COMMAND sample_panel_art ${SAMPLE_PANEL_DIR}/panel.bmp
    COMMAND ${CMAKE_COMMAND} -E copy ${SAMPLE_CFG} ${SAMPLE_PANEL_DIR}/panel.cfg
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Verrack> $<TARGET_FILE:Ostlin> ${added_files} ${SAMPLE_ROOT}/Gauges/
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Verrack> ${SAMPLE_ROOT}/Gauges/Verrack2.gau
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Ostlin> ${SAMPLE_ROOT}/Gauges/Ostlin2.gau
    DEPENDS sample_panel_art Verrack Ostlin ${added_modules} ${SAMPLE_CFG}
    COMMENT "Drawing the sample aircraft's panel"
    VERBATIM)

set(panel_preview ${PREVIEW_DIR}/panel.png)
set(panel_check ${PREVIEW_DIR}/panel_check.txt)
add_custom_command(OUTPUT ${panel_preview} ${panel_check}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PREVIEW_DIR}
    COMMAND ${CMAKE_COMMAND} "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DPANELSIM=$<TARGET_FILE:panelsim>
            -DROOT=${SAMPLE_ROOT} -DPNG=${panel_preview} -DCHECK=${panel_check}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/sample_panel/render_panel.cmake
    DEPENDS panelsim ${sample_files} ${CMAKE_CURRENT_SOURCE_DIR}/sample_panel/render_panel.cmake
    COMMENT "Rendering preview panel.png"
    VERBATIM)
# dist/sample_panel/: the same aircraft in a folder of its own, to open live
# (`dist/panelsim view dist/sample_panel/Aircraft/BrisvelTwin/Panel/panel.cfg`): saves made
# there change no file the previews or the tests read. Copied again when the sample changes. No
# variables file lies beside its modules: the page names the variables as panelsim knows them.
set(dist_sample_cfg ${DIST_DIR}/sample_panel/Aircraft/BrisvelTwin/Panel/panel.cfg)
add_custom_command(OUTPUT ${dist_sample_cfg}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${SAMPLE_ROOT} ${DIST_DIR}/sample_panel
    COMMAND ${CMAKE_COMMAND} -E touch ${dist_sample_cfg}
    DEPENDS ${sample_files}
    COMMENT "Copying the sample aircraft into dist/sample_panel"
    VERBATIM)
set(previews ${previews} ${panel_preview} ${panel_check} ${dist_sample_cfg})
