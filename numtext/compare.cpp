#include "numtext/numtext.hpp"
