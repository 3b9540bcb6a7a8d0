# SPDX-License-Identifier: MIT
# The fuzz targets (fuzz/<target>.cpp) and the libraries each links, shared by the fuzz build and the replay test.
set(CORVANE_FUZZ_TARGETS settings help usagelist transfer localetext)
set(CORVANE_FUZZ_LIBS_settings corvane_platform_gui)
set(CORVANE_FUZZ_LIBS_help corvane_help corvane_platform)
set(CORVANE_FUZZ_LIBS_usagelist corvane_jigs)
set(CORVANE_FUZZ_LIBS_transfer corvane_registers)
set(CORVANE_FUZZ_LIBS_localetext corvane_platform)
