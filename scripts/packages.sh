# Debian 12 packages: what the program needs to build and run, and what the tests add.
RUN_PACKAGES="cmake make g++ qt6-base-dev libgl-dev fonts-liberation2 libfreetype-dev libfontconfig-dev"
TEST_PACKAGES="$RUN_PACKAGES libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev \
python3 python3-xlrd python3-olefile python3-msoffcrypto-tool libapache-poi-java default-jdk-headless xvfb xauth poppler-utils fonts-droid-fallback gnumeric libreoffice-calc-nogui libreoffice-writer-nogui chromium"

install_packages() {
    local sudo=""
    if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$@"
}
