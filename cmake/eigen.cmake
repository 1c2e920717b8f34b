# Eigen (header-only), for its FFT module, as the target talvor_eigen: Debian's libeigen3-dev
# (its own folder, /usr/include/eigen3, which the cross compiler may see alone), or an Eigen 3
# source tree named by TALVOR_EIGEN_DIR, as for a Visual Studio build on Windows.
set(TALVOR_EIGEN_DIR "" CACHE PATH "An Eigen 3 source tree, where Debian's is not installed")
find_path(TALVOR_EIGEN_INCLUDE unsupported/Eigen/FFT
          PATHS ${TALVOR_EIGEN_DIR} /usr/include/eigen3 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TALVOR_EIGEN_INCLUDE)
    message(FATAL_ERROR "Eigen 3 was not found: install libeigen3-dev (scripts/install-deps.sh "
                        "does), or point TALVOR_EIGEN_DIR at an Eigen 3.4 source tree.")
endif()
add_library(talvor_eigen INTERFACE)
target_include_directories(talvor_eigen SYSTEM INTERFACE ${TALVOR_EIGEN_INCLUDE})
