// boost_json.cpp - Boost.JSON's compiled part, once for the program: every other file of this
// floor includes <boost/json.hpp> alone.
#include <boost/json/src.hpp>
