#include "Form1.h"

void Form1::Command5Click()
{
}
