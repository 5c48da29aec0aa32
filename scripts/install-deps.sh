#!/usr/bin/env bash
# Installs the Debian packages Kelmir builds and runs with. Idempotent: only
# what is missing is installed, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache
  # the fuzz targets: clang with libFuzzer and the sanitizer run-times
  clang libclang-rt-14-dev
  # platform, audio, file system, compression
  libsdl2-dev libopenal-dev libphysfs-dev liblz4-dev
  # rendering: GL through epoxy, headless GL on Mesa llvmpipe, Dear ImGui, images
  libepoxy-dev libopengl-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libimgui-dev libstb-dev libpng-dev glslang-tools
  # assets: mesh codecs and model input of the converter
  libmeshoptimizer-dev libtinygltf-dev
  # YAML parser under kyaml, physics, scripting
  libfyaml-dev libbullet-dev libbullet-extras-dev libluajit-5.1-dev
  # tests and the comparison side of the benchmarks
  catch2 libglm-dev libyaml-cpp-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
