# Script-driven tests of the player: a real X server (Xvfb, started by the script itself)
# with a built screensaver, and a headless run on SDL's dummy drivers.
if(TARGET lumivale)
  add_executable(lumi_xwin ${CMAKE_SOURCE_DIR}/tests/player/xwin_helper.cpp)
  target_link_libraries(lumi_xwin PRIVATE X11)

  add_test(NAME player_xvfb
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/player/xvfb_test.sh $<TARGET_FILE:lumivale>
            $<TARGET_FILE:lumivale-studio> $<TARGET_FILE:lumi_xwin> ${CMAKE_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/test_work/player_xvfb)
  add_test(NAME player_headless
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/player/headless_test.sh $<TARGET_FILE:lumivale>
            $<TARGET_FILE:lumivale-studio> ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/test_work/player_headless)
  # 77: the studio tool cannot make a screensaver yet (its commands are missing).
  set_tests_properties(player_xvfb player_headless PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)
  set_tests_properties(player_xvfb PROPERTIES RUN_SERIAL TRUE)
endif()
