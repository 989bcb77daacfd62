#include "vyn-frontend-api.h"
