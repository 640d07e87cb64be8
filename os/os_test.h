// Test hooks of the os layer, off unless a test (or a headless run) turns them
// on. Every hook of the layer is declared here, so a program's own headers stay
// free of them.
#pragma once

// OpenGL: while on, os_gl_create grants no context (a system without OpenGL).
void os_gl_test_refuse(int on);
