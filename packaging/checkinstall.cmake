# Installs the whole build into a scratch DESTDIR and checks the layout: programs in bin/, the
# notebook's seed under share/kqnotebook/seed/ and nothing writable beside the programs, and what a
# desktop needs, all named after the application id.
# The modules must be where the program looks for it (MODULES_FROM_BIN, relative to bin/),
# and the program itself must not link what the module holds.
# cmake -DBUILD=<build dir> -DAPP_ID=<id> -DSCRATCH=<dir> -DMODULES_FROM_BIN=<path>
#       -P checkinstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
set(ENV{DESTDIR} "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix /opt/kq
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed: ${rc}")
endif()
set(root "${SCRATCH}/opt/kq")

foreach(f IN ITEMS bin/kqnotebook bin/kqcal
        share/kqnotebook/seed/Data/UserData.db share/kqnotebook/seed/source/DeskTopBG/A1.bmp
        share/kqnotebook/seed/source/Navigate/default.htm
        share/kqnotebook/seed/source/help/help.htm
        share/applications/${APP_ID}.desktop share/metainfo/${APP_ID}.metainfo.xml
        share/icons/hicolor/scalable/apps/${APP_ID}.svg
        share/man/man1/kqnotebook.1.gz share/man/man1/kqcal.1.gz
        share/man/zh_CN/man1/kqnotebook.1.gz share/man/zh_CN/man1/kqcal.1.gz)
    if(NOT EXISTS "${root}/${f}" OR IS_DIRECTORY "${root}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
    if(NOT EXISTS "${root}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
        message(FATAL_ERROR "no ${size}x${size} icon")
    endif()
endforeach()
execute_process(COMMAND ldd "${root}/bin/kqnotebook" OUTPUT_VARIABLE linked RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR linked MATCHES "not found")
    message(FATAL_ERROR "bin/kqnotebook does not resolve:\n${linked}")
endif()
foreach(lib IN ITEMS Qt6Network libical qt6keychain Qt6PrintSupport libsodium libjpeg libgif
        Qt6Sql)
    if(linked MATCHES "${lib}")
        message(FATAL_ERROR "bin/kqnotebook links ${lib}, which belongs in a module:\n${linked}")
    endif()
endforeach()
foreach(name IN ITEMS kqnetwork kqpages kqpassword kqcodecs)
    set(module "${root}/bin/${MODULES_FROM_BIN}/lib${name}.so")
    if(NOT EXISTS "${module}")
        message(FATAL_ERROR "a module is not where the program looks for it: ${module}")
    endif()
    execute_process(COMMAND ldd "${module}" OUTPUT_VARIABLE linked RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR linked MATCHES "not found")
        message(FATAL_ERROR "lib${name}.so does not resolve:\n${linked}")
    endif()
endforeach()
if(IS_SYMLINK "${root}/bin/kqnotebook")
    message(FATAL_ERROR "bin/kqnotebook is a link; the program decides its mode by its folder")
endif()
# A data folder beside the programs would make the installed program portable, with notes
# shared by all users in a folder they cannot write. With the prefix ~/.local,
# share/kqnotebook/ is the user's own notebook folder: the seed must stay out of its Data/.
foreach(f IN ITEMS Data data source bin/Data bin/data kqnotebook kqnotes kqcal
        share/kqnotebook/Data)
    if(EXISTS "${root}/${f}")
        message(FATAL_ERROR "installed beside the programs: ${f}")
    endif()
endforeach()
if(EXISTS "${BUILD}/kqnotes")
    foreach(f IN ITEMS bin/kqnotes libexec/kqnotebook/kqnotes-full share/man/man1/kqnotes.1.gz
            share/man/zh_CN/man1/kqnotes.1.gz)
        if(NOT EXISTS "${root}/${f}")
            message(FATAL_ERROR "kqnotes is built but not installed: ${f}")
        endif()
    endforeach()
endif()
# Nothing but the tree's own folders at the prefix's root.
file(GLOB top RELATIVE "${root}" "${root}/*")
list(REMOVE_ITEM top bin libexec share)
if(top)
    message(FATAL_ERROR "installed at the prefix's root: ${top}")
endif()

# whole lines: a list of the file's lines would split the categories at their semicolons
file(READ "${root}/share/applications/${APP_ID}.desktop" entry)
set(entry "\n${entry}")
foreach(line IN ITEMS "[Desktop Entry]" "Type=Application" "Name=KQ周记事本" "Exec=kqnotebook"
        "Icon=${APP_ID}" "StartupWMClass=${APP_ID}" "Categories=Office;Calendar;")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "desktop entry lacks '${line}'")
    endif()
endforeach()
file(READ "${root}/share/metainfo/${APP_ID}.metainfo.xml" meta)
foreach(part IN ITEMS "<id>${APP_ID}</id>"
        "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
    string(FIND "${meta}" "${part}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "metainfo lacks '${part}'")
    endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
