#pragma once

// Layouts name the Windows faces "宋体" and "楷体_GB2312"; this maps them to
// whatever equivalent the system has, so one layout looks right everywhere.
void installFontSubstitutes();
