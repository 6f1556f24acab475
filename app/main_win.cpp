// The program's one application object.
#include "app/orvik_app_win.h"

COrvikApp theApp;
