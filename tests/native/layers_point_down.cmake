# Fails when a layer includes from one above it: src/win32/ is the platform layer that the
# programs build on; src/diagnostics/ (the machine facts, the report and the shared text rules)
# knows nothing of the speaker measurement; src/measurement/ may use both and knows nothing of
# the windows and the console program in src/app/.
# Names each file and the include that breaks the rule.
set(rules
    "win32|diagnostics/|measurement/|app/"
    "diagnostics|measurement/|app/"
    "measurement|app/")
set(broken "")
foreach(rule ${rules})
    string(REPLACE "|" ";" parts "${rule}")
    list(POP_FRONT parts layer)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
    foreach(source ${sources})
        file(STRINGS ${source} includes REGEX "^#include \"")
        foreach(line ${includes})
            foreach(above ${parts})
                if(line MATCHES "^#include \"${above}")
                    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
                    string(APPEND broken "  ${name}: ${line}\n")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()
if(broken)
    message(FATAL_ERROR "includes that point up a layer:\n${broken}")
endif()
message(STATUS "every include points down a layer")
