// Resource ids shared by ZUBW.rc and the code: the resource compiler reads only the preprocessor.
#pragma once

#define IDI_ZUBW 1  // the program's icon: the lowest id, so the shell shows it for the file
