// The score screens of view 4, drawn over the frame in 320x200 coordinates: the objectives
// with the participants and the result so far, and the kill table of an anarchy game.
#pragma once

// The objectives, their state, the participants' kills and the mission's result.
void Draw_Objectives();
// Who killed whom, with scores, deaths, team totals and the best streaks.
void Draw_Kill_Table();
