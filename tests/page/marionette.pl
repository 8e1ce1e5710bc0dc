#!/usr/bin/perl
# Opens a page in Firefox, headless, through Firefox's own Marionette protocol (Perl's
# Firefox::Marionette: Debian ships no geckodriver), waits until the script ENDED
# returns true (or, with STILL_RUNNING over 0, for that many seconds), then prints as JSON
# what the script SHOWN returns, with the visible text of each element named (NAME=ID) under
# "visible". Firefox must start within START_LIMIT seconds and the page end its program
# within PAGE_LIMIT; running out of either is an error that says which. Firefox's profile
# is a temporary one, in TMPDIR, removed on the way out. For tests/page/check.py, which says
# what the page must show.
#   marionette.pl FIREFOX URL START_LIMIT PAGE_LIMIT STILL_RUNNING ENDED SHOWN NAME=ID...
use strict;
use warnings;
use Firefox::Marionette();
use JSON::PP();
use Time::HiRes qw(sleep time);

@ARGV >= 7 or die "usage: marionette.pl FIREFOX URL START_LIMIT PAGE_LIMIT STILL_RUNNING ENDED SHOWN NAME=ID...\n";
my ($binary, $url, $start_limit, $page_limit, $still_running, $ended, $shown, @elements) = @ARGV;
my $firefox;
my $status = 0;
eval {
    local $SIG{ALRM} = sub { die "Firefox did not start within the start limit, $start_limit s\n" };
    alarm $start_limit;
    $firefox = Firefox::Marionette->new(binary => $binary, visible => 0);
    alarm 0;
    local $SIG{ALRM} = sub { die "the page did not answer within the page limit, $page_limit s\n" };
    alarm $page_limit;
    $firefox->go($url);
    my $deadline = time + ($still_running > 0 ? $still_running : $page_limit);
    until ($firefox->script($ended)) {
        if (time > $deadline) {
            last if $still_running > 0;
            my $says = $firefox->find_id('status')->text();
            die "the page did not say within $page_limit s that its program ended; it says: [$says]\n";
        }
        sleep 0.1;
    }
    my $page = $firefox->script($shown);
    for my $element (@elements) {
        my ($name, $id) = split /=/, $element, 2;
        $page->{visible}{$name} = $firefox->find_id($id)->text();
    }
    alarm 0;
    $page->{failed} = $page->{failed} ? JSON::PP::true : JSON::PP::false;
    print JSON::PP->new->canonical->encode($page), "\n";
    1;
} or do {
    alarm 0;
    print STDERR $@;
    $status = 1;
};
if ($firefox) {
    local $SIG{ALRM} = sub { die "Firefox did not quit within 10 s\n" };
    alarm 10;
    eval { $firefox->quit(); 1 } or print STDERR $@;
    alarm 0;
}
exit $status;
