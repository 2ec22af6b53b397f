/* Copies count into Total, which C keeps distinct from total. */
Total = count;
