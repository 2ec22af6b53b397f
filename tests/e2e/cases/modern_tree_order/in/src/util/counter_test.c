/* Passes total to counter_reset, which counter_main.c calls with count. */
counter_reset(total);
