// The shot classes beyond the direct-fire ones: rockets and missiles, area shells and the
// special shots. Fire_Projectile makes them with their numbers.
#pragma once

#include "objects/missiles.h"
#include "objects/projectile.h"
#include "objects/shells.h"
#include "objects/shockring.h"
#include "objects/special_shots.h"
