# One library from the sources it names: static, or shared with BUILD_SHARED_LIBS (tests then
# share one copy of each layer instead of holding one each). LINK lists what its headers need of
# other targets (public), PRIVATE what only its sources use. Only a target that links Qt sees Qt's
# headers, so a plain layer that includes one fails to build. With OWN_HEADERS the same holds for
# the library's own headers: they are linked into an include folder of its own in the build tree,
# at their paths under src/, and that folder instead of src/ is its include path; so only the
# library and what links it see them, and a lower layer that includes one fails to build.
#   stavrin_library(<name> [OWN_HEADERS] SOURCES <files...> [LINK <targets...>] [PRIVATE <targets...>])
function(stavrin_library name)
    cmake_parse_arguments(ARG "OWN_HEADERS" "" "SOURCES;LINK;PRIVATE" ${ARGN})
    # One library per folder: the headers under a folder's path belong to its one target, so a
    # layer cannot reach a higher one's folder through a target that shares it.
    get_directory_property(declared STAVRIN_FOLDER_LIBRARY)
    if(declared)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} holds the library ${declared}; "
                            "${name} needs a folder of its own")
    endif()
    set_directory_properties(PROPERTIES STAVRIN_FOLDER_LIBRARY ${name})
    add_library(${name} ${ARG_SOURCES})
    if(ARG_OWN_HEADERS)
        set(root ${CMAKE_BINARY_DIR}/include/${name})
        file(REMOVE_RECURSE ${root})
        file(MAKE_DIRECTORY ${root})
        foreach(src ${ARG_SOURCES})
            if(src MATCHES "\\.h$")
                get_filename_component(path ${src} ABSOLUTE)
                file(RELATIVE_PATH rooted ${CMAKE_SOURCE_DIR}/src ${path})
                get_filename_component(folder ${root}/${rooted} DIRECTORY)
                file(MAKE_DIRECTORY ${folder})
                file(CREATE_LINK ${path} ${root}/${rooted} SYMBOLIC)
            endif()
        endforeach()
        target_include_directories(${name} PUBLIC ${root})
    else()
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE})
    get_target_property(links ${name} LINK_LIBRARIES)
    if(NOT "${links}" MATCHES "Qt6::")
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
endfunction()

# Every *Test.cpp file of the calling folder becomes one test executable and one ctest entry;
# so does every one of its subfolders, except those with a CMakeLists.txt of their own.
# STAVRIN_TEST_SET picks which: "plain" the plain layers' tests but those judged only by outside
# programs (*InteropTest, *BrowserTest); "rest" the window tests and those; "all" both.
function(stavrin_tests layer)
    cmake_parse_arguments(ARG "QT" "" "LINK" ${ARGN})
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list ${lists})
        get_filename_component(folder ${list} DIRECTORY)
        foreach(src ${tests})
            string(FIND "${src}" "${folder}/" at)
            if(at EQUAL 0)
                list(REMOVE_ITEM tests ${src})
            endif()
        endforeach()
    endforeach()
    foreach(src ${tests})
        get_filename_component(base ${src} NAME_WE)
        if(NOT ARG_QT AND NOT base MATCHES "(Interop|Browser)Test$")
            set(kind plain)
        else()
            set(kind rest)
        endif()
        if(NOT STAVRIN_TEST_SET STREQUAL "all" AND NOT STAVRIN_TEST_SET STREQUAL kind)
            continue()
        endif()
        set(target ${layer}_${base})
        add_executable(${target} ${src})
        target_link_libraries(${target} PRIVATE ${layer} ${ARG_LINK} test_support GTest::gtest)
        if(ARG_QT)
            target_link_libraries(${target} PRIVATE test_support_qt Qt6::Test)
        else()
            target_link_libraries(${target} PRIVATE GTest::gtest_main)
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        endif()
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;STAVRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};STAVRIN_BINARY_DIR=${CMAKE_BINARY_DIR};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp"
            TIMEOUT 900)
    endforeach()
endfunction()
