# gauge_library(NAME DEF RC BASE SOURCES...) - a DLL named NAME.gau built as a gauge module is: it
# links no run-time library, runs on a plain Pentium under Windows 95, exports only what its .def
# file names, and builds byte for byte the same wherever the tree lies.
# gauge_module(NAME ...) - the same, for a module that ships, from its facts (below): copied into
# dist/, installed, and registered, so that every check made of all modules, the previews, the
# sample panel and the release take it.
set(GAUGE_MODULE_FLAGS
    -march=pentium -mtune=pentium -mfpmath=387 -mno-sse
    -O2 -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables
    -ffreestanding -fno-stack-protector -fno-builtin
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

function(gauge_library name def rc base)
    add_library(${name} MODULE ${ARGN} ${rc} ${def}
                ${CMAKE_SOURCE_DIR}/framework/module_entry.cpp)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/framework
                                               ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_MODULE_FLAGS}>)
    target_link_options(${name} PRIVATE
        -nostdlib -nostartfiles -s
        -Wl,--entry,_ModuleEntryPoint@12
        -Wl,--no-insert-timestamp
        -Wl,--image-base,${base}
        -Wl,--major-os-version,4 -Wl,--minor-os-version,0
        -Wl,--subsystem,windows:4.0
        -Wl,--enable-reloc-section)
endfunction()

# A gauge's facts, each written once, in its folder's CMakeLists.txt:
#
# gauge_module(NAME
#     VERSION A.B.C[.D]           the module's version, 1 to 4 numbers (missing ones 0); its
#                                 resource's text is written as `panelsim check` wants it: three
#                                 numbers, and the fourth when it is not 0
#     BASE ADDRESS                the preferred image base, at least 1 MB from every other module's
#     DEFAULT_SIZE UNITS          GaugeRecord.defaultSize: the width a panel.cfg line without one
#                                 gives the gauge, in the panel's units (more than 0); the code
#                                 has it as GaugeDefaultSize
#     [GAUGE_NAME TEXT]           the gauge record's name (NAME if not given)
#     [DESCRIPTION TEXT]          the version resource's description (the gauge name if not given)
#     [VARIABLES WORD=NUMBER...]  the simulator variables the code reads, each a line of
#                                 docs/variables.txt; the code has WORDVariable = NUMBER
#     [IMAGE_SET FIRST COUNT PREFIX]  an image set of COUNT images, resources FIRST + 3k drawn as
#                                 PREFIXk.bmp; the code has GaugeImageSetFirst, GaugeImageCount
#     [PANEL X Y [WIDTH]]         a line placing the gauge on the sample aircraft's panel
#     [DEF FILE] [RC FILE]        the exports and resources (the folder's one .def and .rc)
#     SOURCES FILE...)
#
# NAME is the file's name without .gau; it and the gauge name are at most GAUGE_NAME_LIMIT
# characters. The facts reach the code and the resource script as gauge_facts.h, generated into
# build/gauges/<name in lower case>/; the previews and the sample panel take them from here, and
# the release its pilots' section from the folder's pilots.txt: a first line saying what the
# gauge is ("tachometer"), then the text, in which @GAUGE_NAME@, @VERSION@ and each variable's
# @WORD@ stand for their facts.
set(GAUGE_NAME_LIMIT 31)  # framework/gauge_records.h's GaugeNameLimit
set(GAUGE_VARIABLE_TABLE ${CMAKE_CURRENT_LIST_DIR}/../docs/variables.txt)

# The numbers docs/variables.txt names, for the modules' checks.
file(STRINGS ${GAUGE_VARIABLE_TABLE} gauge_variable_lines)
set(GAUGE_VARIABLE_NUMBERS)
foreach(line ${gauge_variable_lines})
    if(line MATCHES "^[ \t]*([0-9]+)[ \t]")
        list(APPEND GAUGE_VARIABLE_NUMBERS ${CMAKE_MATCH_1})
    endif()
endforeach()

function(gauge_module name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;BASE;DEFAULT_SIZE;GAUGE_NAME;DESCRIPTION;DEF;RC"
                          "VARIABLES;IMAGE_SET;PANEL;SOURCES")
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(here "${name} (${folder}/CMakeLists.txt)")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${here}: gauge_module() does not take ${arg_UNPARSED_ARGUMENTS}")
    endif()
    foreach(required VERSION BASE DEFAULT_SIZE SOURCES)
        if(NOT DEFINED arg_${required})
            message(FATAL_ERROR "${here}: gauge_module() needs ${required}")
        endif()
    endforeach()
    if(NOT DEFINED arg_GAUGE_NAME)
        set(arg_GAUGE_NAME ${name})
    endif()
    if(NOT DEFINED arg_DESCRIPTION)
        set(arg_DESCRIPTION ${arg_GAUGE_NAME})
    endif()

    # The name: the file's, and the record's.
    if(NOT name MATCHES "^[A-Za-z][A-Za-z0-9]*$")
        message(FATAL_ERROR "${here}: a module's name is a letter, then letters and digits")
    endif()
    foreach(what "module name;${name}" "gauge name;${arg_GAUGE_NAME}")
        list(GET what 0 label)
        list(GET what 1 text)
        string(LENGTH "${text}" length)
        if(length GREATER GAUGE_NAME_LIMIT OR length EQUAL 0)
            message(FATAL_ERROR "${here}: the ${label} \"${text}\" is ${length} characters; "
                                "a gauge's name is 1 to ${GAUGE_NAME_LIMIT} characters: shorten it")
        endif()
        if(text MATCHES "[\"\\]")
            message(FATAL_ERROR "${here}: the ${label} \"${text}\" holds a quote or a backslash: leave them out")
        endif()
    endforeach()

    # The version, as four numbers and as the text the checks want.
    if(NOT arg_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
        message(FATAL_ERROR "${here}: VERSION ${arg_VERSION}: a version is 1 to 4 whole numbers joined by dots, "
                            "such as 1.0.0")
    endif()
    string(REPLACE "." ";" parts ${arg_VERSION})
    list(LENGTH parts count)
    while(count LESS 4)
        list(APPEND parts 0)
        math(EXPR count "${count} + 1")
    endwhile()
    foreach(part ${parts})
        if(part GREATER 65535)
            message(FATAL_ERROR "${here}: VERSION ${arg_VERSION}: each number is 65535 at most")
        endif()
    endforeach()
    list(TRANSFORM parts REPLACE "^0+([0-9])" "\\1")
    list(JOIN parts "," version_numbers)
    list(GET parts 0 1 2 text_parts)
    list(GET parts 3 fourth)
    if(NOT fourth EQUAL 0)
        list(APPEND text_parts ${fourth})
    endif()
    list(JOIN text_parts "." version_text)

    # The default width.
    if(NOT arg_DEFAULT_SIZE MATCHES "^[0-9]+$" OR arg_DEFAULT_SIZE EQUAL 0)
        message(FATAL_ERROR "${here}: DEFAULT_SIZE ${arg_DEFAULT_SIZE}: the width a panel gives the gauge is a "
                            "whole number above 0, in the panel's units (its window's size_mm; a panel would "
                            "draw a gauge of width 0 at its bitmap's own size); the background bitmap's width "
                            "shows it 1:1 on a panel whose unit is a pixel")
    endif()

    # The image base: at least 1 MB from every registered module's, so none is moved.
    math(EXPR base "${arg_BASE}" OUTPUT_FORMAT HEXADECIMAL)
    get_property(entries GLOBAL PROPERTY GAUGE_MODULE_ENTRIES)
    foreach(entry ${entries})
        string(REGEX REPLACE ":.*" "" other_base ${entry})
        string(REGEX REPLACE "^[^:]*:" "" other ${entry})
        math(EXPR apart "${base} - ${other_base}")
        if(apart LESS 0)
            math(EXPR apart "0 - ${apart}")
        endif()
        if(apart LESS 1048576)
            get_target_property(other_folder ${other} SOURCE_DIR)
            file(RELATIVE_PATH other_folder ${CMAKE_SOURCE_DIR} ${other_folder})
            foreach(shown base other_base)
                string(TOUPPER ${${shown}} ${shown}_text)
                string(REPLACE "0X" "0x" ${shown}_text ${${shown}_text})
            endforeach()
            message(FATAL_ERROR "${here}: image base ${base_text} lies within 1 MB of ${other}'s ${other_base_text} "
                                "(${other_folder}/CMakeLists.txt): two modules in one panel would not both load "
                                "at their own; give ${name} a BASE of its own (tools/new-gauge picks the next free one)")
        endif()
    endforeach()

    # The variables: each one the table names.
    set(variable_lines)
    set(variable_words)
    foreach(variable ${arg_VARIABLES})
        if(NOT variable MATCHES "^([A-Za-z][A-Za-z0-9]*)=([0-9]+)$")
            message(FATAL_ERROR "${here}: VARIABLES ${variable}: write each as WORD=NUMBER, such as Reading=152")
        endif()
        set(word ${CMAKE_MATCH_1})
        set(number ${CMAKE_MATCH_2})
        if(NOT number IN_LIST GAUGE_VARIABLE_NUMBERS)
            message(FATAL_ERROR "${here}: variable ${number} (${word}) is not in docs/variables.txt, the table of "
                                "the simulator variables the gauges read: correct the number, or add its line "
                                "there (number, kind, low, high, unit, name)")
        endif()
        string(APPEND variable_lines "inline constexpr uint32_t ${word}Variable = ${number};\n")
        list(APPEND variable_words "${word}=${number}")
    endforeach()

    # The image set: its resource numbers and bitmaps, from its count.
    set(image_set_lines)
    set(image_set_rc "")
    set(image_set_bitmaps)
    if(arg_IMAGE_SET)
        list(LENGTH arg_IMAGE_SET count)
        if(NOT count EQUAL 3)
            message(FATAL_ERROR "${here}: IMAGE_SET takes FIRST COUNT PREFIX, such as IMAGE_SET 8192 4 lamps_")
        endif()
        list(GET arg_IMAGE_SET 0 first)
        list(GET arg_IMAGE_SET 1 images)
        list(GET arg_IMAGE_SET 2 prefix)
        if(NOT images MATCHES "^[0-9]+$" OR images EQUAL 0)
            message(FATAL_ERROR "${here}: IMAGE_SET's COUNT ${images} is not a whole number above 0")
        endif()
        math(EXPR last "${images} - 1")
        foreach(k RANGE ${last})
            math(EXPR id "${first} + 3 * ${k}")
            string(APPEND image_set_rc "${id} BITMAP \"${prefix}${k}.bmp\"\n")
            list(APPEND image_set_bitmaps ${prefix}${k}.bmp)
        endforeach()
        string(APPEND image_set_lines "inline constexpr int32_t GaugeImageSetFirst = ${first};\n"
                                      "inline constexpr uint32_t GaugeImageCount = ${images};\n")
    endif()

    # The sample panel's line.
    if(arg_PANEL)
        list(LENGTH arg_PANEL count)
        if(count LESS 2 OR count GREATER 3 OR NOT "${arg_PANEL}" MATCHES "^[0-9]+(;[0-9]+)*$")
            message(FATAL_ERROR "${here}: PANEL takes X Y [WIDTH], whole numbers in the sample panel's units")
        endif()
        list(JOIN arg_PANEL ", " placement)
        set_property(GLOBAL APPEND PROPERTY GAUGE_PANEL_LINES "${name}, ${placement}")
    endif()

    # The exports and resources: the folder's own .def and .rc unless named.
    foreach(kind DEF RC)
        if(NOT DEFINED arg_${kind})
            string(TOLOWER ${kind} extension)
            file(GLOB found RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.${extension})
            list(LENGTH found count)
            if(NOT count EQUAL 1)
                message(FATAL_ERROR "${here}: ${folder}/ holds ${count} .${extension} files; name the module's as ${kind}")
            endif()
            set(arg_${kind} ${found})
        endif()
        get_filename_component(arg_${kind} ${arg_${kind}} ABSOLUTE)
    endforeach()

    # The pilots' section of the release README.
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/pilots.txt)
        message(FATAL_ERROR "${here}: no ${folder}/pilots.txt: the release README's section on the gauge comes "
                            "from it; write one (tools/gauge-template/needle/pilots.txt shows its form)")
    endif()
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/pilots.txt title LIMIT_COUNT 1)
    if(NOT title MATCHES "^[a-z]")
        message(FATAL_ERROR "${here}: ${folder}/pilots.txt begins \"${title}\": its first line says what the "
                            "gauge is, in lower case, such as \"tachometer\" (the section is titled \"${name}: tachometer\")")
    endif()

    string(TOLOWER ${name} lower)
    set(facts_dir ${CMAKE_BINARY_DIR}/gauges/${lower})
    file(CONFIGURE OUTPUT ${facts_dir}/gauge_facts.h CONTENT
"// gauge_facts.h - generated by gauge_module() from ${folder}/CMakeLists.txt: the gauge's facts,
// written there once, for its code and its resource script.
#pragma once

#define GAUGE_MODULE_NAME \"${name}\"
#define GAUGE_NAME \"${arg_GAUGE_NAME}\"
#define MODULE_VERSION ${version_numbers}
#define MODULE_VERSION_TEXT \"${version_text}\"
#define MODULE_DESCRIPTION \"${arg_DESCRIPTION}\"

#ifndef RC_INVOKED
#include <cstdint>

inline constexpr uint32_t GaugeDefaultSize = ${arg_DEFAULT_SIZE};
${variable_lines}${image_set_lines}#endif
")
    file(CONFIGURE OUTPUT ${facts_dir}/gauge_image_set.rc CONTENT
"// gauge_image_set.rc - generated by gauge_module() from ${folder}/CMakeLists.txt: image k of the
// set is resource FIRST + 3k.
${image_set_rc}")

    gauge_library(${name} ${arg_DEF} ${arg_RC} ${arg_BASE} ${arg_SOURCES})
    target_include_directories(${name} PRIVATE ${facts_dir})
    set_target_properties(${name} PROPERTIES GAUGE_FACTS_DIR ${facts_dir} GAUGE_VERSION_TEXT ${version_text}
                                             GAUGE_NAME_TEXT "${arg_GAUGE_NAME}" GAUGE_VARIABLES "${variable_words}"
                                             GAUGE_IMAGE_SET_BITMAPS "${image_set_bitmaps}"
                                             GAUGE_DEFAULT_SIZE ${arg_DEFAULT_SIZE})
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${DIST_DIR}/)
    install(TARGETS ${name} LIBRARY DESTINATION . RUNTIME DESTINATION .)
    set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_ENTRIES "${base}:${name}")
    # The module's previews, once its folder has named them all (gauge_preview).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL gauge_previews_target ${name})")
endfunction()

# gauge_modules(VAR) - the registered modules' target names, in the order of their preferred
# bases: the order they were added in, Verrack first.
function(gauge_modules var)
    get_property(entries GLOBAL PROPERTY GAUGE_MODULE_ENTRIES)
    list(SORT entries)
    list(TRANSFORM entries REPLACE "^[^:]*:" "")
    set(${var} ${entries} PARENT_SCOPE)
endfunction()

# gauge_module_files(VAR) - the registered modules' built files, in the same order.
function(gauge_module_files var)
    gauge_modules(modules)
    set(files)
    foreach(module ${modules})
        list(APPEND files $<TARGET_FILE:${module}>)
    endforeach()
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# gauge_preview(MODULE NAME [ABOUT TEXT] ARG...) - dist/preview/NAME from `panelsim ARG...`,
# remade whenever panelsim or the module changes. The command names the panelsim target, so it runs
# through the cross-compiling emulator (Wine). NAME's output also gets any file an ARG names in
# dist/preview. A picture (a .png) is listed in the release README's Previews as "NAME  MODULE
# TEXT" ("verrack_10.png  Verrack at 10 inches"); TEXT holds no semicolon.
set(PREVIEW_DIR ${DIST_DIR}/preview)
function(gauge_preview module name)
    set(args ${ARGN})
    set(about "")
    if(ARGC GREATER 3 AND ARGV2 STREQUAL "ABOUT")
        set(about " ${ARGV3}")
        list(REMOVE_AT args 0 1)
    endif()
    set(out ${PREVIEW_DIR}/${name})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PREVIEW_DIR}
        COMMAND panelsim ${args}
        DEPENDS panelsim ${module}
        COMMENT "Rendering preview ${name}"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY GAUGE_PREVIEWS_${module} ${out})
    if(name MATCHES "\\.png$")
        set_property(GLOBAL APPEND PROPERTY GAUGE_PICTURES_${module} ${name})
        set_property(GLOBAL PROPERTY GAUGE_PICTURE_ABOUT_${name} "${module}${about}")
    endif()
endfunction()

function(gauge_previews_target module)
    get_property(outputs DIRECTORY PROPERTY GAUGE_PREVIEWS_${module})
    add_custom_target(${module}_previews ALL DEPENDS ${outputs})
endfunction()

# gauge_module_tests(MODULE SOURCES...) - the module's own test table: a test program, built with
# the other tests, that loads the built module through the panel.
function(gauge_module_tests module)
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_target_properties(${module} PROPERTIES GAUGE_TESTS "${ARGN}")
endfunction()

# gauge_artwork(MODULE SOURCE [BITMAP...]) - MODULE's bitmaps (those named, and its image set's),
# drawn at build time into build/artwork/<module in lower case>/ by a program built on the drawing
# kit from SOURCE, which takes that folder as its one argument and sees the module's folder and
# gauge_facts.h; the module's resource script finds them there. Called in the module's folder,
# after gauge_module.
function(gauge_artwork module source)
    string(TOLOWER ${module} lower)
    set(dir ${CMAKE_BINARY_DIR}/artwork/${lower})
    get_target_property(image_set ${module} GAUGE_IMAGE_SET_BITMAPS)
    set(bitmaps ${ARGN} ${image_set})
    list(REMOVE_DUPLICATES bitmaps)
    list(TRANSFORM bitmaps PREPEND ${dir}/)
    add_executable(${lower}_artwork ${source})
    art_tool(${lower}_artwork)
    get_target_property(facts ${module} GAUGE_FACTS_DIR)
    target_include_directories(${lower}_artwork PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/framework ${facts})
    add_custom_command(OUTPUT ${bitmaps}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${lower}_artwork ${dir}
        DEPENDS ${lower}_artwork
        COMMENT "Drawing the ${module} bitmaps"
        VERBATIM)
    add_custom_target(${lower}_bitmaps ALL DEPENDS ${bitmaps})
    target_include_directories(${module} PRIVATE ${dir})
    get_target_property(sources ${module} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.rc$")
    set_source_files_properties(${sources} PROPERTIES OBJECT_DEPENDS "${bitmaps}")
    add_dependencies(${module} ${lower}_bitmaps)
endfunction()
