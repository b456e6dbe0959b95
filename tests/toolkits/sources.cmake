# The toolkits' X11 windows, each toolkit a program of its own so that only it
# loads the toolkit (test dependencies, installed by scripts/install-deps.sh
# toolkits: the library links none of them). ToolkitScreen.cpp, in each, draws
# a frame and reads the X server's screen back.
find_package(PkgConfig REQUIRED)
pkg_check_modules(kivo_test_sdl2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(kivo_test_gtk3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(kivo_test_glfw REQUIRED IMPORTED_TARGET glfw3)
find_package(Qt5 REQUIRED COMPONENTS Gui)
find_package(Qt6 REQUIRED COMPONENTS Gui)
set(KIVO_TOOLKITS sdl2 gtk3 glfw qt5 qt6)
set(kivo_toolkit_shared ToolkitScreen.cpp)
set(kivo_toolkit_sdl2 sdl2_window_test.cpp PkgConfig::kivo_test_sdl2)
set(kivo_toolkit_gtk3 gtk3_window_test.cpp PkgConfig::kivo_test_gtk3)
set(kivo_toolkit_glfw glfw_window_test.cpp PkgConfig::kivo_test_glfw)
set(kivo_toolkit_qt5 qt5_window_test.cpp Qt5::Gui)
set(kivo_toolkit_qt6 qt6_window_test.cpp Qt6::Gui)
