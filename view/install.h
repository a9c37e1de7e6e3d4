// Connects the window layer to the layers below: its native families.
#pragma once

void view_install();
