// The windows are globals, as the application holds them: each test
// deletes what it made, so the next starts with none.
#pragma once

#include "forms/Dl.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"

inline void deleteWindows()
{
    delete Form3;
    delete Form2;
    delete Form1;
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
}
