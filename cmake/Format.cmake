# Formats every .cpp and .h file under src/, app/, tests/ and bench/ in place with .clang-format.
#   cmake -DCLANG_FORMAT=<program> -DROOT=<source folder> -P Format.cmake
set(files)
foreach(folder src app tests bench)
    file(GLOB_RECURSE found ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
    list(APPEND files ${found})
endforeach()
list(LENGTH files count)
message(STATUS "clang-format: ${count} files")
execute_process(COMMAND ${CLANG_FORMAT} -i ${files} WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format failed: ${result}")
endif()
