# Every third-party package the project uses, found once. Package names are
# Debian 12's; scripts/install-deps.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Catch2 CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(meshoptimizer CONFIG REQUIRED)
find_package(PNG REQUIRED)
find_package(OpenAL REQUIRED)

pkg_check_modules(LZ4    REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(FYAML  REQUIRED IMPORTED_TARGET libfyaml)
pkg_check_modules(PHYSFS REQUIRED IMPORTED_TARGET physfs)
pkg_check_modules(EPOXY  REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB    REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI  REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
