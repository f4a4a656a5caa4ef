// The object layer's entry points used by start-up and shut-down.
#pragma once

void Init_Damage_Table();
void Init_World_Lists();
void Load_Animations();
void Free_Animations();
