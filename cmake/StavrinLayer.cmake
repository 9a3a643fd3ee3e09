# One static library from the sources it names. LINK lists what its headers need of other
# targets (public), PRIVATE what only its sources use. Only a target that links Qt sees Qt's
# headers, so a plain layer that includes one fails to build.
#   stavrin_library(<name> SOURCES <files...> [LINK <targets...>] [PRIVATE <targets...>])
function(stavrin_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PRIVATE" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE})
    get_target_property(links ${name} LINK_LIBRARIES)
    if(NOT "${links}" MATCHES "Qt6::")
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
endfunction()

# One static library per layer, built from every source file of its folder.
# Sources are globbed so that adding a file needs no edit here.
function(stavrin_layer name)
    cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    if(ARG_LINK)
        target_link_libraries(${name} PUBLIC ${ARG_LINK})
    endif()
endfunction()
# Every *Test.cpp file of the calling folder becomes one test executable and one ctest entry;
# so does every one of its subfolders, except those with a CMakeLists.txt of their own.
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
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;STAVRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};STAVRIN_BINARY_DIR=${CMAKE_BINARY_DIR}"
            TIMEOUT 900)
    endforeach()
endfunction()
