# Builds the Debian package with CPack into a scratch folder and checks its control fields and
# its contents with dpkg-deb.
# cmake -DBUILD=<build dir> -DAPP_ID=<id> -DVERSION=<x.y.z> -DSCRATCH=<dir> -P checkdeb.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND cpack --config "${BUILD}/CPackConfig.cmake" -B "${SCRATCH}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${out}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
    OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${SCRATCH}/kqnotebook_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
    file(GLOB made "${SCRATCH}/*.deb")
    message(FATAL_ERROR "no ${deb}; made: ${made}")
endif()

execute_process(COMMAND dpkg-deb -I "${deb}" control OUTPUT_VARIABLE control RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -I failed")
endif()
set(control "\n${control}")
foreach(field IN ITEMS "Package: kqnotebook\n" "Version: ${VERSION}\n" "Architecture: ${arch}\n"
        "Section: utils\n" "Priority: optional\n" "Maintainer: "
        "Description: weekly notebook beside a Chinese lunar calendar\n")
    string(FIND "${control}" "\n${field}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "control lacks '${field}':${control}")
    endif()
endforeach()
string(REGEX MATCH "\nDepends: ([^\n]*)" _ "${control}")
set(depends "${CMAKE_MATCH_1}")
# From dpkg-shlibdeps (the Qt libraries the program links, the modules' own) and the run-time
# parts no linker sees.
foreach(dep IN ITEMS libc6 libqt6core6 libqt6widgets6 libsqlite3-0 libqt6network6 libical3
        libqt6printsupport6 libsodium23 libjpeg62-turbo libgif7 qt6-qpa-plugins fonts-noto-cjk)
    if(NOT depends MATCHES "(^|, )${dep}( |,|$)")
        message(FATAL_ERROR "Depends lacks ${dep}: ${depends}")
    endif()
endforeach()
string(REGEX MATCH "\nRecommends: ([^\n]*)" _ "${control}")
if(NOT CMAKE_MATCH_1 MATCHES "qt6-translations-l10n")
    message(FATAL_ERROR "Recommends lacks qt6-translations-l10n:${control}")
endif()

execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -c failed")
endif()
# Every entry owned by root, the programs executable by all.
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    if(line AND NOT line MATCHES "^[-dl][-rwxs]+ root/root ")
        message(FATAL_ERROR "not owned by root: ${line}")
    endif()
endforeach()
foreach(entry IN ITEMS "-rwxr-xr-x root/root +[0-9]+ [-0-9: ]+\\./usr/bin/kqnotebook\n"
        "-rwxr-xr-x root/root +[0-9]+ [-0-9: ]+\\./usr/bin/kqcal\n"
        "-rwxr-xr-x root/root +[0-9]+ [-0-9: ]+\\./usr/bin/kqnotes\n"
        "-rwxr-xr-x root/root +[0-9]+ [-0-9: ]+\\./usr/libexec/kqnotebook/kqnotes-full\n"
        "-rw-r--r-- root/root +[0-9]+ [-0-9: ]+\\./usr/libexec/kqnotebook/libkqnetwork\\.so\n"
        "-rw-r--r-- root/root +[0-9]+ [-0-9: ]+\\./usr/libexec/kqnotebook/libkqpages\\.so\n"
        "-rw-r--r-- root/root +[0-9]+ [-0-9: ]+\\./usr/libexec/kqnotebook/libkqpassword\\.so\n"
        "-rw-r--r-- root/root +[0-9]+ [-0-9: ]+\\./usr/libexec/kqnotebook/libkqcodecs\\.so\n"
        "\\./usr/share/kqnotebook/seed/Data/UserData\\.db\n"
        "\\./usr/share/kqnotebook/seed/source/DeskTopBG/A1\\.bmp\n"
        "\\./usr/share/kqnotebook/seed/source/Navigate/default\\.htm\n"
        "\\./usr/share/applications/${APP_ID}\\.desktop\n"
        "\\./usr/share/metainfo/${APP_ID}\\.metainfo\\.xml\n"
        "\\./usr/share/icons/hicolor/48x48/apps/${APP_ID}\\.png\n"
        "\\./usr/share/man/man1/kqcal\\.1\\.gz\n"
        "\\./usr/share/man/man1/kqnotebook\\.1\\.gz\n"
        "\\./usr/share/man/zh_CN/man1/kqcal\\.1\\.gz\n"
        "\\./usr/share/man/zh_CN/man1/kqnotebook\\.1\\.gz\n")
    if(NOT listing MATCHES "${entry}")
        message(FATAL_ERROR "package lacks ${entry}:\n${listing}")
    endif()
endforeach()
if(listing MATCHES "\\./usr/(Data|data|source|kqnotebook|kqnotes|kqcal)[/\n]")
    message(FATAL_ERROR "a program folder beside the programs:\n${listing}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
