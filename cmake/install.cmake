# Installed files beyond the program (which the top level installs): the man
# page, the icon, the shipped settings, the desktop entries for the program
# and for desktop screen savers, xscreensaver's description of the program,
# and the AppStream metainfo.
#
# The files that name installed paths (the desktop entries, the xscreensaver
# description) are filled in at install time, so that they are
# right for `cmake --install BUILD --prefix DIR` as well as for the prefix
# the build was configured with; DESTDIR is honoured as usual.

include(GNUInstallDirs)

set(GLIMPT_DATA ${CMAKE_SOURCE_DIR}/data)

install(FILES ${GLIMPT_DATA}/glimpt10.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${GLIMPT_DATA}/glimpt10.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${CMAKE_SOURCE_DIR}/SAVEDELA.Y DESTINATION ${CMAKE_INSTALL_DATADIR}/glimpt10)
install(FILES ${GLIMPT_DATA}/org.glimpt10.glimpt10.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What the install-time step needs of this configuration.
install(CODE "
set(GLIMPT_DATA [[${GLIMPT_DATA}]])
set(GLIMPT_GENERATED [[${CMAKE_BINARY_DIR}/install-generated]])
set(GLIMPT_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
set(GLIMPT_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
")

install(CODE [==[
# Directories as installed: relative ones under the prefix of this install.
foreach(kind BINDIR DATADIR)
  if(IS_ABSOLUTE "${GLIMPT_${kind}}")
    set(GLIMPT_FULL_${kind} "${GLIMPT_${kind}}")
  else()
    set(GLIMPT_FULL_${kind} "${CMAKE_INSTALL_PREFIX}/${GLIMPT_${kind}}")
  endif()
endforeach()
set(GLIMPT_PROGRAM "${GLIMPT_FULL_BINDIR}/glimpt10")
set(GLIMPT_SHIPPED_SETTINGS_DIR "${GLIMPT_FULL_DATADIR}/glimpt10")

# One folder per destination, so that installs to two places at once (the
# tests stage several) never fill in each other's files.
string(MD5 GLIMPT_DESTINATION_KEY "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(GLIMPT_GENERATED "${GLIMPT_GENERATED}/${GLIMPT_DESTINATION_KEY}")
foreach(name glimpt10.desktop glimpt10-saver.desktop glimpt10.xml)
  configure_file("${GLIMPT_DATA}/${name}.in" "${GLIMPT_GENERATED}/${name}" @ONLY)
endforeach()

file(INSTALL DESTINATION "${GLIMPT_FULL_DATADIR}/applications" TYPE FILE
     FILES "${GLIMPT_GENERATED}/glimpt10.desktop")
# Where MATE, Xfce and other desktop screen savers look for their programs.
file(INSTALL DESTINATION "${GLIMPT_FULL_DATADIR}/applications/screensavers" TYPE FILE
     FILES "${GLIMPT_GENERATED}/glimpt10-saver.desktop" RENAME glimpt10.desktop)
file(INSTALL DESTINATION "${GLIMPT_FULL_DATADIR}/xscreensaver/config" TYPE FILE
     FILES "${GLIMPT_GENERATED}/glimpt10.xml")
]==])
