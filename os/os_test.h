// Test hooks of the os layer, off unless a test (or a headless run) turns them
// on. Every hook of the layer is declared here, so a program's own headers stay
// free of them.
#pragma once

// The next os_file_replace_commit fails as a failed write would (the target is
// kept, the temporary file removed); later ones succeed again.
void os_file_test_fail_next_replace();

// OpenGL: while on, os_gl_create grants no context (a system without OpenGL).
void os_gl_test_refuse(int on);
