# exit_and_catch(status): WASI's proc_exit, called inside a try whose catch_all takes any
# exception the host throws to end the module, and returns. Assembly, since C has no
# catch_all for a foreign exception. Assembled with -mexception-handling.
	.functype	__imported_wasi_snapshot_preview1_proc_exit (i32) -> ()
	.import_module	__imported_wasi_snapshot_preview1_proc_exit, wasi_snapshot_preview1
	.import_name	__imported_wasi_snapshot_preview1_proc_exit, proc_exit
	.text
	.globl	exit_and_catch
	.type	exit_and_catch,@function
exit_and_catch:
	.functype	exit_and_catch (i32) -> ()
	try
	local.get	0
	call	__imported_wasi_snapshot_preview1_proc_exit
	catch_all
	end_try
	end_function
