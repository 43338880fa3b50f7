# panelsim view: the live viewer. Included by panel/panelsim/CMakeLists.txt: its sources join
# panelsim's command library, and the HTTP library (Boost.Beast, header-only) is seen by
# http_server.cpp alone.
set(VIEW_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VIEW_PAGE_CPP ${CMAKE_CURRENT_BINARY_DIR}/view_page.cpp)
add_custom_command(OUTPUT ${VIEW_PAGE_CPP}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${VIEW_DIR}/view_page.html -DOUTPUT=${VIEW_PAGE_CPP}
            -DSYMBOL=ViewPageHtml -P ${VIEW_DIR}/embed_page.cmake
    DEPENDS ${VIEW_DIR}/view_page.html ${VIEW_DIR}/embed_page.cmake
    COMMENT "Embedding the viewer's page")

target_sources(panelsim_commands PRIVATE
    ${VIEW_DIR}/../panelsim/view_command.cpp
    ${VIEW_DIR}/frame_query.cpp
    ${VIEW_DIR}/http_server.cpp
    ${VIEW_DIR}/state_json.cpp
    ${VIEW_DIR}/view_routes.cpp
    ${VIEW_DIR}/view_session.cpp
    ${VIEW_PAGE_CPP})
target_include_directories(panelsim_commands PUBLIC ${VIEW_DIR})

# Only boost's own folder joins the search path (through a folder holding just a link to it),
# never the host's /usr/include.
find_path(BOOST_BEAST_DIR boost/beast.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(BOOST_ONLY_DIR ${CMAKE_CURRENT_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${BOOST_ONLY_DIR})
file(CREATE_LINK ${BOOST_BEAST_DIR}/boost ${BOOST_ONLY_DIR}/boost SYMBOLIC)
set_source_files_properties(${VIEW_DIR}/http_server.cpp PROPERTIES
    COMPILE_DEFINITIONS "_WIN32_WINNT=0x0601"
    COMPILE_OPTIONS "-isystem;${BOOST_ONLY_DIR}")
target_link_libraries(panelsim_commands PUBLIC ws2_32 mswsock)
