/* Passes count to counter_reset, which counter_test.c calls with total. */
counter_reset(count);
