"""Stand-in application server for the weighing terminal (standard library only)."""
