// Test hooks of the os layer, off unless a test (or a headless run) turns them
// on. Every hook of the layer is declared here, so a program's own headers stay
// free of them.
#pragma once

// The next os_file_replace_commit fails as a failed write would (the target is
// kept, the temporary file removed); later ones succeed again.
void os_file_test_fail_next_replace();

// Text (menus, canvases) in the built-in 5 x 7 font whatever fonts are
// installed (1), or in the font found (0).
void os_text_test_use_builtin(int on);
// Text at this scale instead of the window's own (0 gives it back).
void os_text_test_set_scale(double scale);
