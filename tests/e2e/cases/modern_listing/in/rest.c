after_open_comment = count;
 still_read after_ctrl_z;
// last \
line continued
