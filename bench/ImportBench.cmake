# SPDX-License-Identifier: MIT
# The import of an older register, timed on a generated source (a program of its own: no shell to compare with).
add_executable(corvane-bench-import ImportBench.cpp)
target_link_libraries(corvane-bench-import PRIVATE corvane_import)
corvane_warnings(corvane-bench-import)
