#include "dictionary/dictzip.h"

dict_data* dict_data_open(char const*, int) {
    return nullptr;
}

char* dict_data_read_(dict_data*, unsigned long, unsigned long, char const*, char const*) {
    return nullptr;
}

void dict_data_close(dict_data* data) {
    delete data;
}
